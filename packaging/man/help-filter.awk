# Turns a program's --help text into the form help2man reads: "Usage:" (our programs print
# "usage:") on the first line, and an empty line after the usage lines, so that the text under
# them becomes the description instead of running on in the synopsis.
NR == 1 && sub(/^usage:/, "Usage:") { in_usage = 1; print; next }
in_usage && /^[ \t]/ { print; next }
in_usage { in_usage = 0; print "" }
{ print }
