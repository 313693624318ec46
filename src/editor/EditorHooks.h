// The hooks the editor subsystem provides to the shell.
#pragma once

// Installs every hook the editor subsystem owns; called once at start-up by the program routine.
void InstallEditorHooks();
