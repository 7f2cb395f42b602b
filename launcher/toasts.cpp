#include "launcher/toasts.h"
