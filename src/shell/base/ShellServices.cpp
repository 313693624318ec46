#include "shell/base/ShellServices.h"

TShellServices &ShellServices()
{
    static TShellServices s;
    return s;
}

