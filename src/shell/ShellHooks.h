// The hooks the shell's windows provide to the layers below them.
#pragma once

// Installs every hook the shell owns; called once at start-up by the program routine.
void InstallShellHooks();
