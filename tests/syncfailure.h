#ifndef SYNCFAILURE_H
#define SYNCFAILURE_H

// In a test that links the shim: `hook` runs with the file's path before
// every sync, that is once a file's bytes are written and before it takes
// its name (a temporary name, which says nothing of the final one: the
// file's bytes tell which file it is). It returns 0 to let the sync go on,
// or the errno number to refuse it with. A null hook runs nothing.
extern "C" void setSyncHook(int (*hook)(const char *path));

// How many files NORVELLE_OPEN_TAKEN has made so far, as another process
// would have made them.
extern "C" int filesMadeByOthers();

#endif // SYNCFAILURE_H
