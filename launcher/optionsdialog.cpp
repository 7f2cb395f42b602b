#include "launcher/optionsdialog.h"
