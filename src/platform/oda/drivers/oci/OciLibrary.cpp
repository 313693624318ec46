#include "platform/oda/drivers/oci/OciLibrary.h"

#include "platform/oda/OraError.h"
#include "platform/oda/OraHomes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <dlfcn.h>
#include <map>

namespace oda::oci {

namespace {

// Errors of loading are not server errors: code 0, so that nothing takes them for a lost connection.
[[noreturn]] void Fail(const QString &text) { throw EOraError(0, text); }

QMutex g_mutex;
std::map<QString, std::shared_ptr<const OciLibrary>> &Loaded()
{
    static std::map<QString, std::shared_ptr<const OciLibrary>> m;
    return m;
}

QString MachineName(unsigned m)
{
    switch (m) {
    case 3: return QStringLiteral("x86 (32-bit)");
    case 40: return QStringLiteral("ARM (32-bit)");
    case 62: return QStringLiteral("x86-64");
    case 183: return QStringLiteral("AArch64");
    case 21: return QStringLiteral("PowerPC 64");
    case 22: return QStringLiteral("IBM Z");
    case 43: return QStringLiteral("SPARC V9");
    default: return QStringLiteral("machine type %1").arg(m);
    }
}

unsigned OwnMachine()
{
#if defined(__x86_64__)
    return 62;
#elif defined(__aarch64__)
    return 183;
#elif defined(__i386__)
    return 3;
#elif defined(__arm__)
    return 40;
#elif defined(__powerpc64__)
    return 21;
#elif defined(__s390x__)
    return 22;
#else
    return 0;
#endif
}

} // namespace

QString OciLibrary::ArchitectureProblem(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("The Oracle client library %1 cannot be read").arg(path);
    const QByteArray h = f.read(20);
    if (h.size() < 20 || !h.startsWith("\x7f" "ELF"))
        return QStringLiteral("The file %1 is not a client library (it is not a shared library for this system)").arg(path);
    const int cls = h[4];
    const int ownClass = sizeof(void *) == 8 ? 2 : 1;
    const bool little = h[5] == 1;
    const auto b = [&](int i) { return unsigned(uchar(h[i])); };
    const unsigned machine = little ? (b(18) | (b(19) << 8)) : ((b(18) << 8) | b(19));
    if (cls != ownClass || (OwnMachine() && machine != OwnMachine()))
        return QStringLiteral("The Oracle client library %1 is built for %2 (%3-bit), but this program runs on %4 (%5-bit); "
                              "install the client for this architecture")
            .arg(path, MachineName(machine), cls == 2 ? QStringLiteral("64") : QStringLiteral("32"),
                 MachineName(OwnMachine()), QString::number(ownClass == 2 ? 64 : 32));
    return {};
}

QString OciLibrary::LibraryOfHome(const QString &homePath)
{
    if (homePath.trimmed().isEmpty())
        Fail(QStringLiteral("No Oracle client is installed: no Oracle home with a client library (libclntsh.so) was found. "
                            "Set ORACLE_HOME or the Instant Client path in the settings, or use the embedded database"));
    const TOraHome home = TOraHomes::ProbeHome(homePath);
    if (home.ClientLibrary.isEmpty())
        Fail(QStringLiteral("The Oracle home %1 holds no client library (libclntsh.so in lib/ or in the folder itself)")
                 .arg(QDir::toNativeSeparators(homePath)));
    return home.ClientLibrary;
}

std::shared_ptr<const OciLibrary> OciLibrary::Load(const QString &absolutePath)
{
    const QFileInfo fi(absolutePath);
    // Only absolute paths: a bare name would make the loader search PATH-like places.
    if (!fi.isAbsolute())
        Fail(QStringLiteral("The client library path %1 is not absolute").arg(absolutePath));
    const QString path = fi.absoluteFilePath();
    QMutexLocker lock(&g_mutex);
    if (auto it = Loaded().find(path); it != Loaded().end())
        return it->second;
    if (!fi.exists())
        Fail(QStringLiteral("The Oracle client library %1 does not exist").arg(path));
    if (const QString why = ArchitectureProblem(path); !why.isEmpty())
        Fail(why);
    const QByteArray native = QFile::encodeName(path);
    // RTLD_NODELETE: the library keeps threads and handlers that must never lose their code.
    void *h = dlopen(native.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
        const char *e = dlerror();
        Fail(QStringLiteral("The Oracle client library %1 could not be loaded: %2")
                 .arg(path, QString::fromLocal8Bit(e ? e : "unknown error")));
    }
    auto lib = std::make_shared<OciLibrary>();
    lib->m_path = path;
    lib->m_handle = h;
    QStringList missing;
#define VORN_OCI_RESOLVE(name, ret, args)                                                                       \
    lib->m_api.name = reinterpret_cast<ret(*) args>(dlsym(h, #name));                                          \
    if (!lib->m_api.name)                                                                                       \
        missing << QStringLiteral(#name);
    VORN_OCI_FUNCTIONS(VORN_OCI_RESOLVE)
#undef VORN_OCI_RESOLVE
#define VORN_OCI_RESOLVE_OPTIONAL(name, ret, args) lib->m_api.name = reinterpret_cast<ret(*) args>(dlsym(h, #name));
    VORN_OCI_OPTIONAL_FUNCTIONS(VORN_OCI_RESOLVE_OPTIONAL)
#undef VORN_OCI_RESOLVE_OPTIONAL
    if (!missing.isEmpty())
        Fail(QStringLiteral("The Oracle client library %1 lacks the function%2 %3 (the client is too old or not an Oracle client)")
                 .arg(path, missing.size() > 1 ? QStringLiteral("s") : QString(), missing.join(QStringLiteral(", "))));
    sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
    lib->m_api.OCIClientVersion(&major, &minor, &update, &patch, &port);
    lib->m_version = QStringLiteral("%1.%2.%3.%4.%5").arg(major).arg(minor).arg(update).arg(patch).arg(port);
    // The calls the driver makes (statement cache, 64-bit LOB reads, ping) came with 10.2.
    if (major < 10 || (major == 10 && minor < 2))
        Fail(QStringLiteral("The Oracle client library %1 is version %2; the program needs an Oracle client of version 10.2 or later")
                 .arg(path, lib->m_version));
    Loaded()[path] = lib;
    return lib;
}

} // namespace oda::oci
