#include "UtilsBasics.h"

void Abort()
{
    throw EAbort();
}
