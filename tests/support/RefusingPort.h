#pragma once

#include <QtGlobal>

// A port of 127.0.0.1 that refuses every connection for as long as the
// test runs: bound and never listening, so no other process can take it.
// A port that was merely free a moment ago may by then be another test's.
quint16 refusingPort();
