// The full disk of the tests, with what the IDE's tests start their child
// processes through.
#pragma once

#include "../FullDisk.h"

#include <QProcess>
