// The stand-in client library for tests and benchmarks: where its home is, and its controls
// (database folder, lost-connection trigger, live handle count), reached through the same loaded
// library instance the driver uses.
#pragma once
#include "platform/oda/OraHomes.h"
#include "platform/oda/drivers/oci/OciLibrary.h"

#include <QDir>
#include <QString>
#include <dlfcn.h>
#include <stdexcept>

namespace vorntest {

class OciStandIn
{
public:
    // The home folder ("<build>/ocistandin/home"): VORN_OCI_STANDIN_HOME or the build's own.
    static QString HomePath()
    {
        const QString env = qEnvironmentVariable("VORN_OCI_STANDIN_HOME");
#ifdef VORN_OCI_STANDIN_HOME_DEFAULT
        return env.isEmpty() ? QStringLiteral(VORN_OCI_STANDIN_HOME_DEFAULT) : env;
#else
        return env;
#endif
    }
    static QString LibraryPath() { return QDir(HomePath()).filePath(QStringLiteral("lib/libclntsh.so")); }
    // The name the list of homes gives it (its folder name).
    static QString HomeName() { return oda::TOraHomes::ProbeHome(HomePath()).Name; }

    // Lists the stand-in's home among the Oracle homes (as the Instant Client path of the settings).
    static void AddHome()
    {
        oda::TOraHomeSources src;
        src.oratabPath.clear();
        src.instantClientRoots.clear();
        src.instantClientPath = HomePath();
        oda::TOraHomes::Refresh(src);
    }

    static void SetDatabaseFolder(const QString &folder)
    {
        const QByteArray f = folder.toUtf8();
        call<void (*)(const char *)>("VornStandInSetDatabaseFolder")(f.constData());
    }
    static void FailNextCall(int code) { call<void (*)(int)>("VornStandInFailNextCall")(code); }
    // Every prepare, execute (describe included) and fetch waits ms first, as on a slow server.
    static void SetCallDelay(int ms) { call<void (*)(int)>("VornStandInSetCallDelay")(ms); }
    // The next statement execute meets a failover that fails `errors` times before it succeeds.
    static void FailoverNextCall(int errors, bool reauth)
    {
        call<void (*)(int, int)>("VornStandInFailoverNextCall")(errors, reauth ? 1 : 0);
    }
    // Result columns named `column` are described as of the object type `typeName` ("" ends it).
    static void ObjectColumn(const QString &column, const QString &typeName)
    {
        const QByteArray c = column.toUtf8(), t = typeName.toUtf8();
        call<void (*)(const char *, const char *)>("VornStandInObjectColumn")(c.isEmpty() ? nullptr : c.constData(), t.constData());
    }
    static int LiveHandles() { return call<int (*)()>("VornStandInLiveHandles")(); }
    static int Environments() { return call<int (*)()>("VornStandInEnvironments")(); }
    static unsigned LastSessionMode() { return call<unsigned (*)()>("VornStandInLastSessionMode")(); }
    static qint64 LobContentReads() { return call<qint64 (*)()>("VornStandInLobContentReads")(); }
    static QString LastServer()
    {
        char buf[1024];
        call<int (*)(char *, int)>("VornStandInLastServer")(buf, int(sizeof buf));
        return QString::fromUtf8(buf);
    }

private:
    template <typename F> static F call(const char *name)
    {
        // The driver's loader keeps the library loaded: this finds the very same instance.
        auto lib = oda::oci::OciLibrary::Load(LibraryPath());
        void *f = dlsym(lib->handle(), name);
        if (!f)
            throw std::runtime_error(name);
        return reinterpret_cast<F>(f);
    }
};

} // namespace vorntest
