#include "search/historytable.h"
