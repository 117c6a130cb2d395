# bench/columns.awk: nodelist entries in karven's column layout.
#
# The awk program a user would write instead of "karven /N*": a header line
# for each Zone, Region and Host entry, then every entry with fields 1 to 7
# right-aligned and cut ("%4.4s%5.5s%25.24s%21.20s%21.20s%16.15s%6.5s"),
# underscores written as blanks, then each flag behind one blank, with
# CR LF line ends. Comment lines, empty lines and the Ctrl-Z that ends the
# file are skipped. bench/run times it and compares karven's output with it.
#
#   mawk -v nodelist=NAME [-v headers=0] [-v search=TEXT] -f bench/columns.awk NAME
#
# nodelist is the name printed in the header lines; headers=0 leaves them out.
# With search set (in upper case), only the entries whose line holds TEXT in
# any letter case are written, each section's header before its first one,
# as "karven /STEXT" writes them.

BEGIN {
    FS = ","
    ORS = "\r\n"
    if (headers == "") headers = 1
}

function write_header(net) {
    printf "\r\n                LISTING FOR NET%s via Nodelist: %s\r\n\r\n", net, nodelist
}

/^\032/ { exit }
/^;/ { next }

{
    sub(/\r$/, "")
    if ($0 == "") next
    head = $1 == "Zone" || $1 == "Region" || $1 == "Host"
    if (search != "") {
        if (head) {
            section = $2
            shown = 0
        }
        if (index(toupper($0), search) == 0) next
        if (headers && !shown) write_header(section)
        shown = 1
    } else if (headers && head) {
        write_header($2)
    }
    gsub(/_/, " ")
    line = sprintf("%4.4s%5.5s%25.24s%21.20s%21.20s%16.15s%6.5s", $1, $2, $3, $4, $5, $6, $7)
    for (i = 8; i <= NF; i++) line = line " " $i
    print line
}
