# A stand-in full-screen program: main screen text, then the alternate screen
# with a wide character, then back, each step after a line of input.
printf 'main screen\r\n'
read -r _
printf '\033[?1049h\033[H\033[?25lfull \344\270\255!'
read -r _
printf '\033[?1049l\033[?25h'
read -r _
