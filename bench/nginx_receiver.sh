# Sourced by the benchmarks: the one receiver every sender is measured into,
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`.
#
#   receiver_config DIR ADDRESS:PORT   writes its config under DIR/nginx
#   start_receiver DIR   starts it with a config of its own under DIR/nginx,
#                        sets port and nginx_pid, and waits until it listens
#   stop_receiver        stops it, if it runs
# Writes the receiver's config under DIR/nginx, listening on ADDRESS:PORT.
receiver_config() {
    local dir=$1 listen=$2
    mkdir -p "$dir/nginx/temp"
    cat >"$dir/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $dir/nginx/nginx.pid;
error_log $dir/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $dir/nginx/temp/body;
    proxy_temp_path $dir/nginx/temp/proxy;
    fastcgi_temp_path $dir/nginx/temp/fastcgi;
    uwsgi_temp_path $dir/nginx/temp/uwsgi;
    scgi_temp_path $dir/nginx/temp/scgi;
    client_max_body_size 0;
    # nginx answers before it has read the body and then discards the rest
    # for at most lingering_time (30 s by default): a slow upload needs longer.
    lingering_time 1h;
    lingering_timeout 1h;
    client_body_timeout 1h;
    server {
        listen $listen;
        location / { return 200 "ok"; }
    }
}
CONF
}

start_receiver() {
    local dir=$1
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    receiver_config "$dir" "127.0.0.1:$port"
    /usr/sbin/nginx -p "$dir/nginx" -c "$dir/nginx/nginx.conf" &
    nginx_pid=$!
    for _ in $(seq 50); do
        (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
}

stop_receiver() {
    if [ -n "${nginx_pid:-}" ] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill "$nginx_pid"
        for _ in $(seq 50); do kill -0 "$nginx_pid" 2>/dev/null || break; sleep 0.1; done
    fi
}
