/*
 * Defines secondName as forgetfulName's text followed by " and second".
 */
#include "Forgetful.h"

#include <string>

std::string secondName() { return forgetfulName() + " and second"; }
