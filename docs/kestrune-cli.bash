# bash completion for kestrune-cli: its commands, its options and their values.
# Installed as share/bash-completion/completions/kestrune-cli; try it by hand with
#   source docs/kestrune-cli.bash

_kestrune_cli_commands="read write dump load download reset errors erase-errors capture"
_kestrune_cli_options="--port --ports --quiet --json --help --version"
_kestrune_cli_times="100 200 300 400 500 600 700 800 900 1000 1200 1500 2000 2500 3000"
_kestrune_cli_com_names="COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9 COM10 COM11 COM12"

# Folders, and the files whose names match the pattern $1 ("*.ovd").
_kestrune_cli_files() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "!$1" -- "$cur"))
}

# A port: a COM name from the preferences, or a device path once the word starts like one.
_kestrune_cli_port() {
  case $cur in
    /* | .*) _kestrune_cli_files "*" ;;
    *) COMPREPLY=($(compgen -W "$_kestrune_cli_com_names" -- "$cur")) ;;
  esac
}

# --ports COM1,COM2,...: the COM name after the last comma.
_kestrune_cli_port_list() {
  local done_part="" last=$cur
  if [[ $cur == *,* ]]; then
    done_part=${cur%,*},
    last=${cur##*,}
  fi
  local name
  COMPREPLY=()
  for name in $(compgen -W "$_kestrune_cli_com_names" -- "$last"); do
    COMPREPLY+=("$done_part$name")
  done
}

# The options a command adds to the ones every command takes.
_kestrune_cli_command_options() {
  case $1 in
    reset) echo "--defaults" ;;
    capture) echo "--time --csv" ;;
  esac
}

_kestrune_cli() {
  local cword=$COMP_CWORD
  local cur=${COMP_WORDS[cword]} prev=""
  ((cword > 0)) && prev=${COMP_WORDS[cword - 1]}
  # bash breaks "--port=COM2" into "--port", "=" and "COM2".
  if [[ $cur == "=" ]]; then
    cur=""
  elif [[ $prev == "=" ]] && ((cword > 1)); then
    prev=${COMP_WORDS[cword - 2]}
  fi
  COMPREPLY=()

  case $prev in
    --port) _kestrune_cli_port; return ;;
    --ports) _kestrune_cli_port_list; return ;;
    --time) COMPREPLY=($(compgen -W "$_kestrune_cli_times" -- "$cur")); return ;;
    --csv) _kestrune_cli_files "*.csv"; return ;;
    --defaults) _kestrune_cli_files "*.ini"; return ;;
  esac

  # The command is the first word that is neither an option nor an option's value; count the
  # arguments given after it.
  local command="" arguments=0 options_end=false i word
  for ((i = 1; i < cword; i++)); do
    word=${COMP_WORDS[i]}
    if ! $options_end; then
      case $word in
        --port | --ports | --time | --csv | --defaults)
          ((i++))
          [[ ${COMP_WORDS[i]} == "=" ]] && ((i++))
          continue
          ;;
        --) options_end=true; continue ;;
        -?* | "=") continue ;;
      esac
    fi
    if [[ -z $command ]]; then
      command=$word
    else
      ((arguments++))
    fi
  done

  if [[ $cur == -* ]] && ! $options_end; then
    COMPREPLY=($(compgen -W "$_kestrune_cli_options $(_kestrune_cli_command_options "$command")" \
      -- "$cur"))
    return
  fi
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$_kestrune_cli_commands" -- "$cur"))
    return
  fi
  case $command in
    dump | load | download) ((arguments == 0)) && _kestrune_cli_files "*.ovd" ;;
  esac
}

complete -F _kestrune_cli kestrune-cli
