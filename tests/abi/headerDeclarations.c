/* Compiled for the compiler's list of the module header's declarations
 * (-aux-info), which the ABI check compares with the exported operations. */
#include "qxCtrlLte.h"
