#ifndef TOASTS_H
#define TOASTS_H

#endif // TOASTS_H
