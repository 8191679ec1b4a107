#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
# Until the editor window exists this is the tag tool on a sample track it creates.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec bash scripts/demo.sh
