# A stand-in agent that ignores hang-up and termination requests and keeps a
# child running, as a misbehaving agent might.
trap '' HUP TERM
echo $$ > "$1"
while :; do sleep 0.1; done
