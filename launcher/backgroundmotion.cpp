#include "launcher/backgroundmotion.h"
