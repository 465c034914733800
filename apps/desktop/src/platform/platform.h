/*
 * Bundles references to the operating system services into one value. It owns none of them, so
 * each must outlive every Platform that refers to it, and all must be bound at construction.
 */
#pragma once

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/process_list.h"
#include "platform/task_runtime.h"
#include "platform/tcp_probe.h"

namespace teskar::desktop {

// Everything the shell's logic needs from the operating system.
struct Platform {
    Console& console;
    Clock& clock;
    TcpProbe& tcp;
    ProcessList& processes;
    ChildProcessFacility& children;
    TaskRuntime& tasks;
    Environment& environment;
    FileSystem& files;
};

}  // namespace teskar::desktop
