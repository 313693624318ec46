// Loading an Oracle client library by its absolute path and resolving every OCI entry point the
// driver uses, with errors that say what is wrong (no library, wrong architecture, a function
// missing). A loaded library stays loaded for the life of the process: client libraries do not
// survive being unloaded.
#pragma once
#include "platform/oda/drivers/oci/OciApi.h"

#include <QString>
#include <memory>

namespace oda::oci {

class OciLibrary
{
public:
    const QString &path() const { return m_path; }
    const OciFunctions &api() const { return m_api; }
    // "19.3.0.0.0" from OCIClientVersion.
    const QString &clientVersion() const { return m_version; }
    // The library's own handle as dlopen gave it (for lookups beyond the OCI table).
    void *handle() const { return m_handle; }

    // Loads (or returns the already loaded) library; EOraError with a clear message on failure.
    static std::shared_ptr<const OciLibrary> Load(const QString &absolutePath);
    // The client library of an Oracle home folder; EOraError when the folder has none.
    static QString LibraryOfHome(const QString &homePath);
    // Why a file cannot be loaded into this process by its ELF header, or "" when it looks fine.
    static QString ArchitectureProblem(const QString &path);

private:
    QString m_path;
    QString m_version;
    OciFunctions m_api;
    void *m_handle = nullptr;
};

} // namespace oda::oci
