// The hooks the grids subsystem provides to the shell.
#pragma once

// Installs every hook the grids subsystem owns; called once at start-up by the program routine.
void InstallGridsHooks();
// Frees the grid dialogs created on first use; called once at the end by the program routine.
void FreeGridsDialogs();
