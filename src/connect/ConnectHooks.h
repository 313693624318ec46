// The hooks the connection subsystem provides to the shell.
#pragma once

// Installs every hook the connection subsystem owns; called once at start-up by the program routine.
void InstallConnectHooks();
