#ifndef STANDARDSTREAMS_H
#define STANDARDSTREAMS_H

// Opens /dev/null on each of stdin, stdout and stderr that the run was
// started without (as after `2>&-`). Otherwise the next file the process
// opens, its X connection say, takes that number, and every line meant for
// stderr goes into it. Called first thing in main, before anything opens a file.
void openMissingStandardStreams();

#endif // STANDARDSTREAMS_H
