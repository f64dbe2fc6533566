// Animation parts, one layer: placed by the model matrix in front of everything,
// the layer's scroll added to the texture coordinate.
void main()
{
    vec4 position = vec4(vinPosition, 1.0) * Model;
    position.z = 0.1;
    position.w = 1.0;
    gl_Position = position;
    voutTexCoord = vinTexCoord + ParamUVAdd0;
}
