# bash completion for tblcli.
# Commands, options, --format values and what each positional argument is
# are read from tblcli's own help, the box names for BOX= from `tblcli boxes`
# and the table names from `tblcli tables`, so nothing here drifts from the
# program.

# The items of a help text: lines indented by a few spaces; $2 picks
# commands (lower-case words), options (the words with a leading -),
# value options (options followed by their value's name) or positionals
# (the names listed under Arguments: or Positionals:).
_tblcli_items() {
    local help=$1 kind=$2 line first in_positionals=""
    while IFS= read -r line; do
        if [[ $line == Arguments:* || $line == Positionals:* ]]; then
            in_positionals=1
            continue
        fi
        [[ $line =~ ^[^[:space:]] || -z $line ]] && in_positionals=""
        [[ $line =~ ^\ {1,6}([^[:space:]]+)(.*)$ ]] || continue
        first=${BASH_REMATCH[1]}
        case $kind in
            commands) [[ -z $in_positionals && $first =~ ^[a-z][a-z0-9-]*$ &&
                         ${BASH_REMATCH[2]} =~ ^(\ \ |$) ]] && printf '%s\n' "$first" ;;
            options) [[ $first == -* ]] && printf '%s\n' ${first//,/ } ;;
            value-options) [[ $first == -* && ${BASH_REMATCH[2]} =~ ^\ [^[:space:]] ]] &&
                               printf '%s\n' ${first//,/ } ;;
            positionals) [[ -n $in_positionals ]] && printf '%s\n' "$first" ;;
        esac
    done <<<"$help"
}

_tblcli() {
    local cur prev words cword
    # BOX=TEXT stays one word.
    _init_completion -n = || return

    local tblcli=${words[0]} top_help command_help command="" table="" i
    top_help=$("$tblcli" --help 2>/dev/null) || return
    # --table may also stand before the command, where the help does not list it.
    local top_values
    top_values=" --table $(_tblcli_items "$top_help" value-options | tr '\n' ' ')"

    # The command: the first word that is neither an option nor its value.
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --table) table=${words[i + 1]} ;;
            --table=*) table=${words[i]#--table=} ;;
        esac
        if [[ $top_values == *" ${words[i]} "* ]]; then
            ((i++))
        elif [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done
    [[ -n $command ]] && command_help=$("$tblcli" "$command" --help 2>/dev/null)

    local values=" $top_values $(_tblcli_items "$command_help" value-options | tr '\n' ' ')"
    if [[ $values == *" $prev "* ]]; then
        case $prev in
            --table)
                mapfile -t COMPREPLY < <(compgen -W "$("$tblcli" tables 2>/dev/null | cut -f1)" -- "$cur")
                ;;
            *)
                # A value's choices as the help names them (--format csv|json,
                # or TEXT:{csv,json}), else a file.
                local line choices=""
                line=$(grep -E -- "^ {1,6}([^ ]*,)?$prev " <<<"$command_help
$top_help" | head -n 1)
                if [[ $line =~ \{([^}]*)\} ]]; then
                    choices=${BASH_REMATCH[1]//,/ }
                elif [[ $line =~ ^\ +[^[:space:]]+\ ([a-z0-9-]+(\|[a-z0-9-]+)+)(\ |$) ]]; then
                    choices=${BASH_REMATCH[1]//|/ }
                fi
                if [[ -n $choices ]]; then
                    mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
                else
                    _filedir
                fi
                ;;
        esac
        return
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$({ _tblcli_items "$top_help" options
            _tblcli_items "$command_help" options; } | awk '!seen[$0]++')" -- "$cur")
        return
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_tblcli_items "$top_help" commands)" -- "$cur")
        return
    fi

    # The positional arguments given so far, after the command.
    local given=() all=" $values "
    for ((i++; i < cword; i++)); do
        case ${words[i]} in
            --table) table=${words[i + 1]} ;;
            --table=*) table=${words[i]#--table=} ;;
        esac
        if [[ $all == *" ${words[i]} "* ]]; then
            ((i++))
        elif [[ ${words[i]} != -* ]]; then
            given+=("${words[i]}")
        fi
    done
    local positionals
    mapfile -t positionals < <(_tblcli_items "$command_help" positionals)
    local n=${#given[@]} name=""
    if ((n < ${#positionals[@]})); then
        name=${positionals[n]}
    elif ((${#positionals[@]} > 0)); then
        name=${positionals[-1]}  # the last one takes more (BOX=TEXT ...)
    fi

    case $name in
        BOX=TEXT)
            [[ $cur == *=* ]] && return  # the text is the user's
            local args=(boxes "${given[0]}")
            [[ -n $table ]] && args+=(--table "$table")
            mapfile -t COMPREPLY < <(compgen -S = -W "$("$tblcli" "${args[@]}" 2>/dev/null | cut -f1)" -- "$cur")
            compopt -o nospace
            ;;
        FOLDER) _filedir -d ;;
        SOURCE) _filedir '@(csv|json)' ;;
        TABLE)
            mapfile -t COMPREPLY < <(compgen -W "$("$tblcli" tables 2>/dev/null | cut -f1 | sed 's/\.tbl$//')" -- "$cur")
            ;;
        FILE | A | B | BASE | OURS | THEIRS) _filedir tbl ;;
        INDEX | OLD | NEW | KEY) ;;
        '') ;;
        *) _filedir ;;
    esac
} && complete -F _tblcli tblcli
