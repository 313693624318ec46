// The hooks the query builder provides to the shell.
#pragma once

// Installs every hook the query builder owns; called once at start-up by the program routine.
void InstallQueryBuilderHooks();
