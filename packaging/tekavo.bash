# bash completion for tekavo, the command-line companion of the Tov Tekavo catalogue:
# its subcommands, each subcommand's options and their fixed values, and file or folder
# names where an option or argument expects one. Needs nothing from the bash-completion
# package beyond bash itself.

# The words that begin with $1, offered as they are written (already quoted for the shell).
_tekavo_literal()
{
    local cur=$1 w
    shift
    for w in "$@"; do
        [[ $w == "$cur"* ]] && COMPREPLY+=("$w")
    done
}

_tekavo()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local commands="init sql list export lookup item lend return lista megj report programs isbn reindex upgrade import-paradox backup copy help"

    # The subcommand: the first word after the program and an optional "--db FOLDER".
    local i=1 command="" at=0
    if [[ ${COMP_WORDS[1]} == --db ]]; then
        i=3
    fi
    if ((COMP_CWORD > i)); then
        command=${COMP_WORDS[i]}
        at=$i
    fi

    # Values of options, wherever they stand.
    case $prev in
        --db | --from | --to)
            # A folder (copy, backup, reindex and upgrade also take a server address, typed
            # by hand: postgresql://...).
            if [[ $prev == --db || $command == import-paradox || $command == copy ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                return
            fi
            ;;
    esac
    case $prev in
        --html | --csv | --xlsx | --pdf | --add | --remove | --to)
            if [[ $prev != --to || $command == backup ]]; then
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            # Otherwise (lend --to NAME, report --to DATE) a free value.
            return
            ;;
        --type)
            mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur")
            return
            ;;
        --by)
            mapfile -t COMPREPLY < <(compgen -W "0 1" -- "$cur")
            return
            ;;
        --sep)
            _tekavo_literal "$cur" "';'" tab "','" "'|'"
            return
            ;;
        --qualifier)
            _tekavo_literal "$cur" "'\"'" "\"'\"" none
            return
            ;;
        --search | --sort | --az | --group | --key | --from | --to | --item | --desc | --scope | --was)
            # A free value: nothing to offer.
            return
            ;;
    esac

    if [[ -z $command ]]; then
        if ((COMP_CWORD == 1)); then
            mapfile -t COMPREPLY < <(compgen -W "--db --help $commands" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return
    fi

    local options=""
    case $command in
        sql | init | reindex | upgrade | isbn) options="--help" ;;
        list) options="--type --search --sort --help" ;;
        export) options="--type --search --sort --html --csv --sep --qualifier --names --no-header --xlsx --help" ;;
        lista) options="--type --search --by --help" ;;
        megj) options="--item --add --desc --remove --help" ;;
        programs) options="--refresh --search --help" ;;
        import-paradox) options="--from --help" ;;
        backup) options="--to --help" ;;
        copy) options="--from --to --help" ;;
        report)
            options="--type --search --sort --az --group --key --from --to --pdf --help"
            if ((COMP_CWORD == at + 1)) && [[ $cur != -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "detailed sheet grouped acquisitions lent statistics grid" -- "$cur")
                return
            fi
            ;;
        lend) options="--to --help" ;;
        return) options="--help" ;;
        item)
            if ((COMP_CWORD == at + 1)); then
                mapfile -t COMPREPLY < <(compgen -W "add edit delete --help" -- "$cur")
                return
            fi
            case ${COMP_WORDS[at + 1]} in
                add) options="--type" ;;
                edit) options="--was" ;;
            esac
            ;;
        lookup)
            local verb=${COMP_WORDS[at + 1]}
            if ((COMP_CWORD == at + 1)); then
                mapfile -t COMPREPLY < <(compgen -W "list add rename delete --help" -- "$cur")
                return
            fi
            if ((COMP_CWORD == at + 2)) && [[ $cur != -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W "kiado minoseg mufaj polc prgtipus sorozat szerzo targykor tipus" -- "$cur")
                return
            fi
            case $verb in
                list) options="--scope --search" ;;
                add) options="--scope" ;;
                rename | delete) options="--was" ;;
            esac
            ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    fi
}

complete -F _tekavo tekavo
