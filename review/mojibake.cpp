#include "review/mojibake.h"
