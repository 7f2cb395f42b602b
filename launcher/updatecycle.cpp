#include "launcher/updatecycle.h"
