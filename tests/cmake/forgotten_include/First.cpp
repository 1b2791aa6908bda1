/*
 * Defines forgetfulName to return "first", including <string> after Forgetful.h.
 */
#include "Forgetful.h"

#include <string>

std::string forgetfulName() { return "first"; }
