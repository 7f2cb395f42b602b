#ifndef SYNCFAILURE_H
#define SYNCFAILURE_H

// In a test that links the shim: `hook` runs with the file's path before
// every sync, that is once a file's bytes are written and before it takes
// its name. A null hook runs nothing.
extern "C" void setSyncHook(void (*hook)(const char *path));

// How many files NORVELLE_OPEN_TAKEN has made so far, as another process
// would have made them.
extern "C" int filesMadeByOthers();

#endif // SYNCFAILURE_H
