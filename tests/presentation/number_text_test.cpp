#include <gtest/gtest.h>

#include "presentation/number_text.h"
