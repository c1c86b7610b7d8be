#!/bin/sh
# A tool that is killed by a signal whatever it is asked.
kill -SEGV $$
