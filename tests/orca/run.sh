#!/usr/bin/env bash
# Orca, Debian's screen reader, over the game or the site in a browser on the display
# with-xvfb.sh gives, in a session
# of its own: a home, a D-Bus session (which starts the accessibility bus), openbox with no key
# bindings (its own take Orca's Shift+Alt+arrows), and speech-dispatcher speaking through a
# logging stand-in for a voice, on ALSA's null device for a sound card:
#   with-xvfb.sh run.sh --game EXECUTABLE --source SOURCE_DIR
#   with-xvfb.sh run.sh --site SITE_DIR --browser firefox --source SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# ORCA_DEBUG_COPY=FILE keeps Orca's own debug log there.
dir=$(mktemp -d)
trap 'if [[ -n ${ORCA_DEBUG_COPY:-} ]]; then cp "$dir/home/orca-debug.out" "$ORCA_DEBUG_COPY" || true; fi
    rm -rf "$dir"' EXIT
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share \
    XDG_CACHE_HOME=$dir/home/.cache XDG_RUNTIME_DIR=$dir/runtime
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_CONFIG_HOME/openbox" \
    "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Russian names in the logs and on stdout, whatever the locale.
export PYTHONIOENCODING=utf-8 LC_ALL=C.UTF-8
speech_log=$dir/speech.log
: >"$speech_log"

cat >"$HOME/.asoundrc" <<'END'
pcm.!default { type null }
ctl.!default { type hw card 0 }
END
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<END
AudioOutputMethod "alsa"
LogDir "$dir"
AddModule "logger" "sd_generic" "logger.conf"
DefaultModule logger
DefaultLanguage "en"
END
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/logger.conf" <<END
GenericExecuteSynth "$here/speak.sh $speech_log \"\$LANGUAGE\" \'\$DATA\'"
AddVoice "en" "MALE1" "en"
AddVoice "ru" "MALE1" "ru"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "ru" "ru" "utf-8"
# Orca 48 asks for the language of the locale, which is C here.
GenericLanguage "c" "c" "utf-8"
END
cat >"$XDG_CONFIG_HOME/openbox/rc.xml" <<'END'
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/><mouse/></openbox_config>
END

dbus-run-session -- /usr/bin/python3 -B "$here/orca_suite.py" "$@" --home "$HOME" \
    --speech-log "$speech_log"
