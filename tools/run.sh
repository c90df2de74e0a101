#!/usr/bin/env bash
# Runs the tool on simulated interfaces.
set -euo pipefail
echo "run: the update program comes with the update interface; nothing to run yet." >&2
exit 0
