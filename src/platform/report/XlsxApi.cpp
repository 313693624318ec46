/*
 * Binds the Excel export library at run time, so the program starts without it and only the export
 * depends on it. LoadXlsxApiFrom() opens a library and fills the function table completely or not
 * at all; LoadXlsxApi() does this once for the default library and hands out the shared result.
 */
#include "platform/report/XlsxApi.h"

#include <dlfcn.h>

#ifndef VORN_XLSXWRITER_SONAME
#define VORN_XLSXWRITER_SONAME "libxlsxwriter.so"
#endif

namespace vreport {

XlsxLoad LoadXlsxApiFrom(const QByteArray &library)
{
    XlsxLoad r;
    const QString libName = QString::fromLocal8Bit(library);
    // Local: nothing else in the process resolves against it.
    void *lib = ::dlopen(library.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // Read before any other dl call, because dlerror() reports only the latest failure and
        // clears it.
        const char *why = ::dlerror();
        r.error = QStringLiteral("The Excel export library %1 cannot be loaded: %2")
                      .arg(libName, why ? QString::fromLocal8Bit(why) : QStringLiteral("not found"));
        return r;
    }
// The member name doubles as the symbol name. On a missing symbol the table is emptied before
// dlclose(), since the pointers already resolved would dangle.
#define VORN_XLSX_RESOLVE(fn)                                                                      \
    r.api.fn = reinterpret_cast<decltype(r.api.fn)>(::dlsym(lib, #fn));                           \
    if (!r.api.fn) {                                                                              \
        r.error = QStringLiteral("The Excel export library %1 lacks the function %2.")             \
                      .arg(libName, QStringLiteral(#fn));                                         \
        r.api = XlsxApi();                                                                        \
        ::dlclose(lib);                                                                           \
        return r;                                                                                 \
    }
    VORN_XLSX_FUNCTIONS(VORN_XLSX_RESOLVE)
#undef VORN_XLSX_RESOLVE
    // Kept loaded for the rest of the process: the functions above point into it.
    r.ok = true;
    return r;
}

const XlsxApi *LoadXlsxApi(QString *error)
{
    // Initialized once, on the first call, even with several threads. A failure is kept as well:
    // later calls return the same error without trying again.
    static const XlsxLoad loaded = LoadXlsxApiFrom(QByteArrayLiteral(VORN_XLSXWRITER_SONAME));
    if (!loaded.ok) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

QString XlsxLibraryName()
{
    return QString::fromLatin1(VORN_XLSXWRITER_SONAME);
}

} // namespace vreport
