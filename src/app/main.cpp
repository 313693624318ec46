// The program routine: start-up in the fixed creation order behind the splash window, then the
// message loop until the main window closes.
#include "app/Program.h"
#include "connect/Connect.h"
#include "shell/AnyMain.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// Without TZ glibc checks the zone file again for every local time it converts, which slows big
// fetches; naming the system's zone once makes it load the file a single time.
void SetTimeZoneFromSystem()
{
#ifdef Q_OS_UNIX
    const char *tz = std::getenv("TZ");
    if (tz && *tz)
        return;
    std::string zone;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string text = target.string();
        const std::string marker = "zoneinfo/";
        const auto at = text.rfind(marker);
        if (at != std::string::npos)
            zone = text.substr(at + marker.size());
    }
    if (zone.empty()) {
        std::ifstream file("/etc/timezone");
        std::getline(file, zone);
        while (!zone.empty() && (zone.back() == ' ' || zone.back() == '\r'))
            zone.pop_back();
    }
    // A copied zone file without a name: glibc reads that file once as well.
    if (zone.empty())
        zone = std::filesystem::exists("/etc/localtime") ? ":/etc/localtime" : "UTC";
    ::setenv("TZ", zone.c_str(), 0);
    ::tzset();
#endif
}

// Without a session bus address the D-Bus library runs "dbus-launch" to find or start a bus: a
// child process at every start, since Qt asks the bus for a global menu bar when the menu bar is
// made. A desktop session names its bus (or has one in the runtime folder); elsewhere the program
// gets an address that does not answer, so that nothing is started behind the user's back.
void AvoidSessionBusLaunch()
{
#ifdef Q_OS_UNIX
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string bus = runtime && *runtime ? std::string(runtime) + "/bus" : std::string();
    std::error_code ec;
    if (!bus.empty() && std::filesystem::is_socket(bus, ec))
        return;
    if (bus.empty())
        bus = "/nonexistent/bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
#endif
}
} // namespace

int main(int argc, char *argv[])
{
    // First of all: Qt and the C library read the zone when they convert the first date.
    SetTimeZoneFromSystem();
    AvoidSessionBusLaunch();
    TVornApplication app(argc, argv);
    // The process's own argument memory, so that a password given there can be wiped.
    SetConnectCommandLine(argc, argv);
    TProgram program(QCoreApplication::arguments().mid(1));
    program.Start();
    return app.exec();
}
