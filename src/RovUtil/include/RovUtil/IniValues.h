// How the program's INI values are read as integers, shared by every reader of its files so
// that they agree on what a stored value means.
#pragma once

namespace rovutil {

// Parses an optional sign and at least one decimal digit after any white space and advances p
// past them. Values beyond the 32-bit range saturate at its ends. false (p unchanged) when no
// number starts there. Any thread.
bool parseIniInt(const char*& p, int& out);

}  // namespace rovutil
