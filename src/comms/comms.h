// Everything a caller of the communications layer needs.
#pragma once

#include "comms/child_reaper.h"
#include "comms/input_watch.h"
#include "comms/peer_link.h"
#include "comms/process.h"
#include "comms/remote_shell.h"
#include "comms/serial.h"
#include "comms/socket.h"
#include "comms/socket_errors.h"
