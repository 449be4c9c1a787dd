#pragma once
// The values of the maker key that every one of the maker's programs shares
// for its usage reports: the installation's identifier, the session count
// and the user's opt-out.

#include <string>

// The installation's analytics identifier from the maker key, made and
// stored on first use (bCreated then says so). Empty when it cannot be
// stored.
std::string GetClientGuid(bool& bCreated);
// Counts this session in the maker key and returns the new count: the
// stored count plus one, or 1 when none is stored or it is no count.
int ReadSessionCount();
// True when the maker key holds the opt-out, whatever its text.
bool ReadDisableAnalytics();
