# A stand-in agent that is busy writing output (with colour queries in it, so
# the terminal has replies to send) while it copies its input into $1.
stty raw -echo
(while :; do printf 'busy output line \033]11;?\007 more text to fill the terminal\r\n'; done) &
: > "$1.ready"
exec cat > "$1"
