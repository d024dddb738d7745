package vemo.Kalido;

/** One detected face in pixels of the decoded image; the engine reads the fields by name. */
public class FaceRect {
    public int x;
    public int y;
    public int w;
    public int h;

    public FaceRect(int x, int y, int w, int h) {
        this.x = x;
        this.y = y;
        this.w = w;
        this.h = h;
    }
}
