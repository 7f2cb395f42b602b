#ifndef SYNCFAILURE_H
#define SYNCFAILURE_H

// In a test that links the shim: `hook` runs with the file's path before
// every sync, that is once a file's bytes are written and before it takes
// its name. A null hook runs nothing.
extern "C" void setSyncHook(void (*hook)(const char *path));

#endif // SYNCFAILURE_H
