#pragma once
// StringUtils: text conversions, encodings, string operations, regular expressions and gunzip.
#include "utils/StringConversions.h"
#include "utils/StringEncoding.h"
#include "utils/StringOperations.h"
#include "utils/StringRegex.h"
