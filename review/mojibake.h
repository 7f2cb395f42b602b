#ifndef MOJIBAKE_H
#define MOJIBAKE_H

#endif // MOJIBAKE_H
