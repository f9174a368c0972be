// Running an interactive shell on the program's terminal as a job of its own.
#pragma once

// Runs the shell in a process group of its own, with the terminal's foreground, and waits
// until it ends. A shell that stops is given the terminal again and continued, so that the
// program never waits for a shell nobody can reach. Returns the shell's wait status, or -1
// when it could not be started.
int run_shell_job(const char* shell);
