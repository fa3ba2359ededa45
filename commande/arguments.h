// The command line, in the conventions of a Unix filter. With no argument the program
// trains; "--help" (or "-h") shows the usage and "--version" the version and the kernel
// this CPU runs, both on standard output; anything else is refused with one line on
// standard error. Every argument is read before anything is done, so that a mistyped one
// anywhere trains nothing and leaves trace.txt as it was.
#ifndef COMMANDE_ARGUMENTS_H
#define COMMANDE_ARGUMENTS_H

// What traiter_arguments returns when the run is to go on and train.
constexpr int ENTRAINER = -1;

// The status of an argument that is not an option of the program.
constexpr int STATUT_USAGE = 2;

// Reads argv[1] to argv[argc - 1]. None: returns ENTRAINER and prints nothing. All of
// them options: the first one decides, its text goes to standard output and the status
// is 0, or 1 after one line on standard error where standard output cannot be written.
// Otherwise: one line on standard error names the first argument that is not an option,
// and the status is STATUT_USAGE.
int traiter_arguments(int argc, const char *const argv[]);

#endif
