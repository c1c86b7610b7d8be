#!/bin/sh
# A tool that never ends by itself (exec: the watchdog kills the sleep itself).
exec sleep 60
