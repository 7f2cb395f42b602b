#ifndef WRITEALL_H
#define WRITEALL_H

class QByteArray;

// Writes every byte to `fd`, through short writes and interruptions, waiting
// while a non-blocking `fd` is full; false with errno set when the file takes
// no more.
bool writeAll(int fd, const QByteArray &bytes);

#endif // WRITEALL_H
